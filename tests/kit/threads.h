#pragma once

// The threads of the test's own process, as the kernel counts them (/proc/self/task).

#include <vector>

// This process's threads in creation order: main, then the library's input thread, ...
std::vector<long> threads_of_this_process();

// Context switches of one of this process's threads so far, voluntary and not.
long switches_of(long thread);
