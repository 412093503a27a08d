#pragma once

// Package sources as their authors lay them out, and runs of the built
// lumora-monitor-file-pack on them.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/ToolProcess.h"

namespace pack_testing {

// A folder tree by relative path: a file's bytes, or for a path that ends in
// "/" an empty folder.
using Tree = std::map<std::string, std::string>;

// A montype.xml giving `version`.
std::string MonitorType(int version);
// `count` bytes that deflate cannot make smaller, the same for each seed.
std::string Incompressible(std::size_t count, unsigned seed);

// Profiles P (models A and Z) and Q (model B), package.xml as
// lumora-monitor-file-pack --from writes it: A (version 2) supports Lumora
// 8.0.0-8.9.9 and Tessaro Hub from 3.0.0, Z (version 1) Lumora from 9.0.0,
// B (version 5) every version; each has montype.xml, CALDEF.xml and CAP.xml,
// and A a folder of its own.
Tree GoodSource();

void WriteTree(const std::filesystem::path& root, const Tree& tree);
// The files (and empty folders) below `root`, as WriteTree takes them.
Tree ReadTree(const std::filesystem::path& root);

// The built lumora-monitor-file-pack.
std::string PackPath();

// Runs lumora-monitor-file-pack with `arguments` in `folder`, naming the
// built check, with BaseEnvironment, TMPDIR `temporary`, and `extra`.
app_testing::ToolRun Pack(const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder,
                          const std::filesystem::path& temporary,
                          const std::vector<std::string>& extra = {});

}  // namespace pack_testing
