/* A qemu-user plugin that counts the guest instructions a program runs, for
 * bench/insncount/insncount.sh.  Where no processor of the target family is
 * at hand, the count stands in for speed: it is exact and repeatable, and it
 * does not depend on how busy the machine is.
 *
 * Debian packages qemu-user but not the plugin API's header, so the few types
 * and functions used are declared here, after the documented API of version 1
 * (qemu 7.2, Debian 12).  The counter is bumped once per translated block
 * executed, by the block's instruction count, inline in the generated code:
 * a call into the plugin for each instruction would make a run minutes long.
 *
 * Build: cc -shared -fPIC -O2 -o insncount.so insncount.c
 * Use:   qemu-aarch64 -L SYSROOT -plugin ./insncount.so,out=FILE PROGRAM ARGS...
 * The count is written to FILE (to standard error without out=) at exit. */
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;

/* Only the leading fields are read, and none at all here; the layout stands
 * as the API defines it so that the pointer type is the right one. */
typedef struct {
    const char* target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;

struct qemu_plugin_tb;

enum qemu_plugin_op {
    QEMU_PLUGIN_INLINE_ADD_U64,
};

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(
    struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int qemu_plugin_version = 1;

/* qemu-user runs the guest's threads one at a time under one lock, so one
 * counter that they all bump stays exact for the programs measured here. */
static uint64_t executed;
static char out_path[4096];

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(
        tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, qemu_plugin_tb_n_insns(tb));
}

static void on_exit_report(qemu_plugin_id_t id, void* userdata)
{
    (void)id;
    (void)userdata;
    FILE* out = out_path[0] != '\0' ? fopen(out_path, "w") : NULL;
    fprintf(out != NULL ? out : stderr, "insns %" PRIu64 "\n", executed);
    if (out != NULL)
        fclose(out);
}

EXPORTED int qemu_plugin_install(
    qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    (void)info;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "out=", 4) == 0 && strlen(argv[i] + 4) < sizeof out_path) {
            strcpy(out_path, argv[i] + 4);
        } else {
            fprintf(stderr, "insncount: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_exit_report, NULL);
    return 0;
}
