// Clock and sleep of the live-audio framework. Every time span of subsystem 4
// (timers, time-outs, heartbeats, statistics, pacing) is measured with
// ProGetTickCount. Any thread.
//
// The tick count is a monotonic clock shifted so that it reads milliseconds
// since 1970 at the moment the process first asks for it: a wall-clock step
// never shortens or stretches a span. It is the default clock of every reactor
// (ProClock.h); tests give the instances they make a virtual clock instead.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds since 1970 (monotonic, see above).
uint64_t ProGetTickCount();

// Blocks the caller for the given milliseconds of real time (not the virtual
// clock). 0 yields once; 0xFFFFFFFF blocks forever.
void ProSleep(uint32_t milliseconds);

// Fills text with the local time as "YYYY.MM.DD --- hh:mm:ss" (all zeros when
// the conversion fails).
void ProGetLocalTimeString(std::string& text);
