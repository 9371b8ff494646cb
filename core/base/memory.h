#pragma once
// Memory hints for the few very large blocks of the program (a large
// church's lists and the sign-in answer, tens of megabytes each).
#include <cstddef>

namespace pennaroy {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages where it allows that on request. A block written once from
// start to end then takes a few hundred page faults instead of one per 4 KiB,
// which is most of the cost of filling it on some machines. Smaller blocks
// are left alone; the hint changes no content.
void advise_huge_pages(const void* data, std::size_t bytes);

}  // namespace pennaroy
