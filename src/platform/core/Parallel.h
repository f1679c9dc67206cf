#pragma once
#include <cstddef>
#include <functional>

namespace platform {

// Runs work(begin, end) over [0, count) in contiguous parts of `part` (the last may be shorter)
// and returns when all are done. The calling thread takes parts too, alongside a pool of worker
// threads started on first use: on a busy machine where the workers get no time it does them
// all itself, no slower than a plain loop. Where no thread can start (the browser build) the
// calling thread does every part.
void parallelFor(size_t count, size_t part, const std::function<void(size_t begin, size_t end)>& work);

}  // namespace platform
