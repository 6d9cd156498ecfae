// The text of ruvane's reports: the per-line reports, the per-file summaries,
// their colour roles and the file's header.
#ifndef RUVANE_REPORTS_H
#define RUVANE_REPORTS_H

#include <cstdint>

// Starts the reports about one file: name heads the first of them when
// showfilename is set; color turns the colour roles on.
void report_file(const char* name, int color, int showfilename);

// A per-line report comes in steps, so that the line's text between the bars
// can come from the read buffer, the input or the deferred reports: the head,
// then the text (written by the caller), then report_tail.
void tab_report_head(uint64_t line, uint64_t tabs);
void len_report_head(uint64_t line, uint64_t len);
void report_tail();

void tabs_summary(uint64_t tabs);
void lines_summary(uint64_t count, uint64_t limit, uint64_t longest_line, uint64_t longest);

#endif
