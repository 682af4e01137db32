// `convert --shard I/N`: the I-th of N shares of a file list, so that N
// processes on one or many machines convert one list between them. A path
// belongs to share FNV-1a-64(key) mod N, where the key is the path's real
// absolute form: made absolute from the current folder, with ".", "..",
// repeated "/" and symbolic links resolved (as realpath does; a part that
// does not exist is kept as written). So "in/x.nsf", "./in/x.nsf" and a
// link to it fall into one share, every path lands in exactly one share
// whatever the order or spelling of the list, and machines that see the
// files at the same real paths agree on every share. Shares count from 0
// (0/3, 1/3, 2/3), as the index of a Kubernetes indexed Job and a Slurm
// array 0-(N-1) do.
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

// The text a path's share is taken from: its real absolute form.
std::string ShareKey(const std::string& path);

// The share of a key among `count`.
std::uint32_t ShareOf(const std::string& key, std::uint32_t count);

// The paths of `paths` whose keys belong to `shard`, in their order.
std::vector<std::string> SelectShard(const std::vector<std::string>& paths, const Shard& shard);

}  // namespace cli
