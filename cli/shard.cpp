/*
 * Splits a file list among N processes: ParseShard checks "I/N", ShareKey resolves each path,
 * ShareOf hashes the key modulo N, and SelectShard keeps the paths landing on I. ParseShard
 * guarantees the count of at least 1 that the modulo needs.
 */
#include "cli/shard.h"

#include <cstdlib>
#include <filesystem>

namespace cli {

namespace {

// A whole decimal number of at most nine digits.
bool ParseCount(const std::string& text, std::uint32_t& value) {
  // Nine digits keep the value under 10^9, inside uint32; empty, signed or spaced text is refused.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

}  // namespace

std::optional<Shard> ParseShard(const std::string& text, std::string& message) {
  const std::string given = "--shard \"" + text + "\": ";
  const size_t slash = text.find('/');
  Shard shard;
  if (slash == std::string::npos || !ParseCount(text.substr(0, slash), shard.Index) ||
      !ParseCount(text.substr(slash + 1), shard.Count)) {
    message = given + "expected I/N, two whole numbers, e.g. 0/3 (the first of three shares).";
    return std::nullopt;
  }
  if (shard.Count == 0) {
    message = given + "the number of shares must be at least 1.";
    return std::nullopt;
  }
  // E.g. "3/3" fails: three shares run from 0 to 2.
  if (shard.Index >= shard.Count) {
    message =
        given + "shares count from 0, so I runs from 0 to " + std::to_string(shard.Count - 1) + ".";
    return std::nullopt;
  }
  return shard;
}

std::string ShareKey(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fs::path(path).lexically_normal().string();
  // weakly_canonical resolves links in the existing leading part; on failure the absolute path's
  // lexical form is used.
  const fs::path real = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute.lexically_normal() : real).string();
}

std::uint32_t ShareOf(const std::string& key, std::uint32_t count) {
  // FNV-1a 64-bit: xor each byte in, then multiply by the prime, wrapping mod 2^64.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<std::uint32_t>(hash % count);
}

std::vector<std::string> SelectShard(const std::vector<std::string>& paths, const Shard& shard) {
  std::vector<std::string> selected;
  for (const std::string& path : paths)
    if (ShareOf(ShareKey(path), shard.Count) == shard.Index) selected.push_back(path);
  return selected;
}

}  // namespace cli
