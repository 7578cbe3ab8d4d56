#pragma once

// The order in which a server's addresses are tried (Happy Eyeballs, RFC 8305): the family of the
// first address first, then the two families in turn, each in the order it was given; once one
// family runs out, the rest of the other follows. A broken route for one family then costs one
// attempt, not all of that family's addresses before the other is reached.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace mossgate {

// isIPv6(address) tells the two families apart.
template <typename Address, typename IsIPv6>
std::vector<Address> connectionAttemptOrder(std::vector<Address> addresses, IsIPv6 isIPv6) {
    if (addresses.empty()) return addresses;
    const bool firstIsIPv6 = isIPv6(addresses.front());
    std::vector<Address> first;
    std::vector<Address> second;
    for (Address& address : addresses) (isIPv6(address) == firstIsIPv6 ? first : second).push_back(std::move(address));
    std::vector<Address> ordered;
    ordered.reserve(first.size() + second.size());
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size()) ordered.push_back(std::move(first[i]));
        if (i < second.size()) ordered.push_back(std::move(second[i]));
    }
    return ordered;
}

}  // namespace mossgate
