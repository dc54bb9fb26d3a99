/*
 * Lists this process's thread ids from /proc and adds up the context-switch counters the kernel
 * reports for one of them.
 */
#include "threads.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <string>

std::vector<long> threads_of_this_process() {
    std::vector<long> ids;
    DIR* dir = opendir("/proc/self/task");
    for (dirent* entry; (entry = readdir(dir));)
        if (entry->d_name[0] != '.') ids.push_back(std::stol(entry->d_name));
    closedir(dir);
    // Needed because readdir promises no order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

long switches_of(long thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);) {
        // Matches both the voluntary and the nonvoluntary line; an ended thread gives 0.
        if (line.find("ctxt_switches:") != std::string::npos)
            total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}
