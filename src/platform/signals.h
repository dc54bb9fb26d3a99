#pragma once

// The standard files and the signals that end a program.

// Reopens closed standard files (input, output, error) on the null device.
void reopen_closed_standard_files();

// Makes the quit signals (or the platform's like, such as a console's Ctrl-C) end the program the
// way the close button does (request_quit), from now to the end, the library's start and
// shut-down included; a signal the parent ignored stays ignored. Call first thing in main.
void take_quit_signals();
