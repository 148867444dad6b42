// Clock and sleep of the live-audio framework. Every time span of subsystem 4
// (timers, time-outs, heartbeats, statistics, pacing) is measured with
// ProGetTickCount. Any thread.
//
// The tick count is a monotonic clock shifted so that it reads milliseconds
// since 1970 at the moment the process first asks for it: a wall-clock step
// never shortens or stretches a span. Tests may replace it with a virtual
// clock that only moves when told (ProSetTestTickCount / ProAdvanceTestTickCount).
#pragma once

#include <cstdint>
#include <string>

// Milliseconds since 1970 (monotonic, see above), or the virtual clock's value.
uint64_t ProGetTickCount();

// Blocks the caller for the given milliseconds of real time (not the virtual
// clock). 0 yields once; 0xFFFFFFFF blocks forever.
void ProSleep(uint32_t milliseconds);

// Fills text with the local time as "YYYY.MM.DD --- hh:mm:ss" (all zeros when
// the conversion fails).
void ProGetLocalTimeString(std::string& text);

// Test clock: from this call on, ProGetTickCount returns nowMs until advanced.
void ProSetTestTickCount(uint64_t nowMs);
// Moves the virtual clock forward (no effect while the real clock is in use).
void ProAdvanceTestTickCount(uint64_t milliseconds);
// Returns to the real clock.
void ProClearTestTickCount();
// True while the virtual clock is in use (a waiter then looks at it every millisecond,
// since nothing tells it when the clock moves).
bool ProIsTestTickCount();
