#pragma once
// The desktop update path: how the running copy was installed, the check of a downloaded update
// package (signed with the project's release key, a Debian package named "pellino"), and the
// hand-over of a checked package to the installer step.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellino::platform::update {

enum class InstallKind { DistributionPackage, Direct, Development };

// How the running copy was installed: the distribution's package database lists the running
// binary (dpkg's file list of package "pellino") -> DistributionPackage; an installed layout
// (share/pellino next to the binary's bin/) -> Direct; anything else (the build tree) -> Development.
InstallKind DetectInstallKind();
// The same test for a given binary and package database folder (tests use a fake layout).
InstallKind DetectInstallKind(const std::filesystem::path& binary, const std::filesystem::path& dpkgInfoDir);
// "distribution-package", "direct" or "development".
std::string_view InstallKindName(InstallKind kind);

// Checks a downloaded package: a detached Ed25519 signature (raw 64 bytes or Base64 text) made
// with the project's release key over the whole file, verified against `publicKey` (the setting's
// text: Base64 of the 32-byte key or a PEM public key), and a Debian package whose control
// "Package" field is "pellino". Nothing in the file is run. Empty string = good; otherwise why not.
// The caller deletes a package that fails the check.
std::string CheckUpdatePackage(const std::filesystem::path& package, const std::string& signature,
                               const std::string& publicKey);

// Hands a checked package to the installer step: `installerCommand` (program by absolute path and
// its arguments) is started without a shell with the package path as its last argument; an empty
// command opens the package with the desktop's package installer through /usr/bin/xdg-open.
// Does not wait for the installer. False with `error` when it could not be started.
bool HandToInstaller(const std::filesystem::path& package, const std::vector<std::string>& installerCommand,
                     std::string& error);

}  // namespace pellino::platform::update
