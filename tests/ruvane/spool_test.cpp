// The spool's temporary file: where it is made, and that it has no name.
#include "spool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The folder of the deleted file that one of this process's descriptors
// holds, or "" when there is none.
std::string unnamed_file_folder()
{
	DIR *d = opendir("/proc/self/fd");
	if (d == nullptr)
		return "";
	std::string found;
	while (dirent *e = readdir(d)) {
		std::string link = std::string("/proc/self/fd/") + e->d_name;
		char target[4096];
		ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
		if (n <= 0)
			continue;
		std::string t(target, static_cast<size_t>(n));
		const std::string deleted = " (deleted)";
		if (t.size() > deleted.size() && t.compare(t.size() - deleted.size(), deleted.size(), deleted) == 0)
			found = t.substr(0, t.rfind('/'));
	}
	closedir(d);
	return found;
}

bool folder_is_empty(const std::string &dir)
{
	DIR *d = opendir(dir.c_str());
	if (d == nullptr)
		return false;
	int entries = 0;
	while (dirent *e = readdir(d))
		entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
	closedir(d);
	return entries == 0;
}

// In a child process of its own, since the spool keeps its file for the
// whole run: fills the spool past what it keeps in memory, with TMPDIR set
// to tmpdir (unset when null).  Returns "" when the bytes come back as they
// went in, the file has no name and lies in want; else what went wrong.
std::string spill_with(const char *tmpdir, const std::string &want)
{
	int fds[2];
	if (pipe(fds) != 0)
		return "no pipe";
	pid_t pid = fork();
	if (pid == 0) {
		close(fds[0]);
		std::string why;
		if (tmpdir != nullptr)
			setenv("TMPDIR", tmpdir, 1);
		else
			unsetenv("TMPDIR");
		std::string bytes;
		for (int i = 0; bytes.size() < (size_t(3) << 20); i++)
			bytes += std::to_string(i) + (i % 7 ? " " : "\t\n");
		spool_put(bytes.data(), bytes.size());
		std::string back(bytes.size(), '\0');
		std::string folder = unnamed_file_folder();
		if (spool_get(0, &back[0], back.size()) != 0 || back != bytes)
			why = "the bytes did not come back";
		else if (folder != want)
			why = "the temporary file is in '" + folder + "'";
		else if (tmpdir != nullptr && std::string(tmpdir) == want && !folder_is_empty(want))
			why = "the temporary file has a name";
		if (write(fds[1], why.data(), why.size()) < 0)
			_exit(2);
		_exit(0);
	}
	close(fds[1]);
	std::string why;
	char buf[256];
	ssize_t n;
	while ((n = read(fds[0], buf, sizeof buf)) > 0)
		why.append(buf, static_cast<size_t>(n));
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return "the child failed";
	return why;
}

TEST(Spool, TemporaryFileGoesToTmpdirElseTmp)
{
	if (access("/proc/self/fd", R_OK) != 0)
		GTEST_SKIP() << "no /proc/self/fd to look at";
	char tmpl[] = "/tmp/ruvane_spool.XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	const std::string dir = tmpl;
	const std::string missing = dir + "/missing";
	const struct {
		const char *tmpdir;
		std::string want;
	} cases[] = {
		{dir.c_str(), dir},          // set and usable
		{nullptr, "/tmp"},           // not set
		{"", "/tmp"},                // empty
		{missing.c_str(), "/tmp"},   // no such folder
		{"relative", "/tmp"},        // not an absolute folder
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.tmpdir == nullptr ? "TMPDIR unset" : std::string("TMPDIR=") + c.tmpdir);
		EXPECT_EQ(spill_with(c.tmpdir, c.want), "");
	}
	rmdir(tmpl);
}

} // namespace
