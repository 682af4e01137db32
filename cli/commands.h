// The commands of the `pellitrane` program. Each adds its subcommand to the
// parser; its callback stores the process exit status.
#pragma once

#include <CLI/CLI.hpp>

namespace cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitRunErrors = 1;
constexpr int kExitUsage = 2;

void AddVersionCommand(CLI::App& app, int& exit_status);
void AddConvertCommand(CLI::App& app, int& exit_status);
void AddScanCommand(CLI::App& app, int& exit_status);
void AddListCommand(CLI::App& app, int& exit_status);
void AddMkdbCommand(CLI::App& app, int& exit_status);
void AddImportDxlCommand(CLI::App& app, int& exit_status);
void AddReportCommand(CLI::App& app, int& exit_status);
void AddCheckCommand(CLI::App& app, int& exit_status);

}  // namespace cli
