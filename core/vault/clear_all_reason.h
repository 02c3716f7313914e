// What a clear all that stopped part-way says, whichever vault it cleared: why it stopped, how
// many default logons it cleared, and which systems keep theirs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The systems named at most; more are counted ("and 2 more").
inline constexpr std::size_t kKeptNamesShown = 3;

// `cause` (the vault's reason, without its full stop), then how many were cleared and which
// systems keep theirs. `kept` names the systems that keep a default logon, as far as the vault
// can name them; `keptCount` is how many keep one (at least kept.size()). Control characters of
// a name are shown as "?". The sentence ends without its full stop, as a vault's reason does.
std::string partialClearAllReason(std::string_view cause, std::size_t cleared,
                                  const std::vector<std::string>& kept, std::size_t keptCount);
