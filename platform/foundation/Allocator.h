// Allocator settings of the process. The charts rebuild their indicator series (several
// buffers of one float per bar) at every redraw; glibc would hand every large buffer back to
// the system when it is freed and fault it in again, page by page, at the next redraw. The
// app's start-up (and the benchmarks that measure the same work) keep such memory for reuse,
// up to a bound, so that the process's memory follows what it holds.
// Main thread, once, before other threads start.
#pragma once

namespace platform {

void keepFreedMemoryForReuse();

}  // namespace platform
