// The choice among the line scan kernels, made once, at the first use.
#include "lines.h"

namespace {

KernelList find_kernels()
{
	KernelList k = {{{"plain", scan_lines_plain}}, 1};
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
	// SSE2 is part of every x86-64 CPU; AVX2 (with POPCNT, which the AVX2
	// kernel uses too) has to be asked for.
	k.items[k.count++] = {"sse2", scan_lines_sse2};
	__builtin_cpu_init();
	if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
		k.items[k.count++] = {"avx2", scan_lines_avx2};
#endif
	return k;
}

} // namespace

const KernelList &usable_kernels()
{
	static const KernelList kernels = find_kernels();
	return kernels;
}

const Kernel &chosen_kernel()
{
	static const Kernel chosen = usable_kernels().items[usable_kernels().count - 1];
	return chosen;
}
