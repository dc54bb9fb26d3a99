#pragma once

// The opens of the files in a folder, as the kernel reports them (inotify): the game opens its
// pictures on every frame, so the opens tell whether its frames run.

#include <chrono>
#include <filesystem>

class open_counter {
  public:
    explicit open_counter(const std::filesystem::path& folder);
    ~open_counter();
    open_counter(const open_counter&) = delete;
    open_counter& operator=(const open_counter&) = delete;
    // The opens seen within span; with stop_at_first, returns at the first.
    int count(std::chrono::milliseconds span, bool stop_at_first = false);
    // Forgets the opens reported so far: count() then sees only those after.
    void forget_so_far();
    // Waits, up to timeout, for 300 ms without an open: a frame begun before a pause ends.
    bool quiet(std::chrono::milliseconds timeout);

  private:
    int fd_;
};
