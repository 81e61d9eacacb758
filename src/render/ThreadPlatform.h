// Thread services the standard library does not offer: processor count, pinning a thread to one
// processor, thread names and per-thread CPU time. Plain functions, one implementation file per
// system (ThreadPlatform_linux.cpp); callable from any thread, each acting on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quillmere {

// Logical processors this process may run on (what `nproc` reports); 0 when the system cannot
// tell.
std::size_t LogicalProcessorCount();

// Restricts the calling thread to the `index`-th processor (0-based) of the set it may currently
// run on. Returns false, leaving the affinity unchanged, when no such processor exists or the
// system refuses.
bool PinCurrentThreadToProcessor(std::size_t index);

// Number of processors the calling thread may run on now (1 after a successful pin); 0 when the
// system cannot tell.
std::size_t CurrentThreadProcessorCount();

// Names the calling thread for debuggers, `top -H` and crash reports. Linux keeps at most 15
// bytes of a name, so a longer one is cut there (at a character boundary). Returns false when
// the system refuses.
bool SetCurrentThreadName(const std::u16string& name);

// Makes the calling thread yield to the program's other threads when the processors are all
// busy: its scheduling weight drops by `steps` nice levels (about 10 % a level). A thread cannot
// take that back. Returns false when the system refuses.
bool LowerCurrentThreadPriority(int steps);

// The calling thread's nice level (0 for a normal thread); 0 when the system cannot tell.
int CurrentThreadNiceLevel();

// The calling thread's name as the system stores it (UTF-8, possibly cut); empty on failure.
std::string CurrentThreadName();

// CPU time consumed so far by the calling thread, in nanoseconds; -1 on failure.
std::int64_t CurrentThreadCpuTimeNs();

// CPU time consumed so far by the whole process, in nanoseconds; -1 on failure.
std::int64_t ProcessCpuTimeNs();

// What every thread the program starts runs first: the application fills it once at start-up
// (the crash reporter's alternate signal stack, so that even a stack overflow on that thread is
// reported); the pool's workers and the search thread run it. Set before any such thread starts.
void SetThreadStartHook(void (*hook)());
void RunThreadStartHook();

// A spin-wait hint to the processor (x86 `pause`): cheap, never enters the kernel.
void CpuRelax();

} // namespace Quillmere
