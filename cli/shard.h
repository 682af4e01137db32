// `convert --shard I/N`: the I-th of N shares of a file list, so that N
// processes on one or many machines convert one list between them. A path
// belongs to share FNV-1a-64(path) mod N, with the path's bytes exactly as
// the list or the command line gives them: every path lands in exactly one
// share whatever the order of the list, on every machine that reads the
// same list. Shares count from 0 (0/3, 1/3, 2/3), as the index of a
// Kubernetes indexed Job and a Slurm array 0-(N-1) do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Shard {
  std::uint32_t Index = 0;
  std::uint32_t Count = 1;
};

// "I/N" with 0 <= I < N; nothing, with `message` saying why, otherwise.
std::optional<Shard> ParseShard(const std::string& text, std::string& message);

// The share of `path` among `count`.
std::uint32_t ShareOf(const std::string& path, std::uint32_t count);

// The paths of `paths` that belong to `shard`, in their order.
std::vector<std::string> SelectShard(const std::vector<std::string>& paths, const Shard& shard);

}  // namespace cli
