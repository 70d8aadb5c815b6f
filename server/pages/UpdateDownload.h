#pragma once

#include <string>

#include "main/ServerConfig.h"
#include "web/HttpTypes.h"

namespace pellino::server {

class Router;

// Hands out the configured client update package: "/download/<file name>", its detached
// signature as "/download/<file name>.sig", and a small page at "/download/" linking both (the
// download page a packaged install is sent to). Only the two configured files are ever read: the
// request's path is compared with their names and never reaches the file system.
class UpdateDownload {
public:
    explicit UpdateDownload(UpdatePackageSettings settings);

    // Why the configured package cannot be served (empty when it can, or when none is configured).
    static std::string Problem(const UpdatePackageSettings& settings);
    // The package's address under `publicUrl` (ending in '/'), or empty when none is configured.
    static std::string PackageAddress(const UpdatePackageSettings& settings, const std::string& publicUrl);

    void Mount(Router& router);
    HttpResponse Serve(const HttpRequest& request) const;

private:
    UpdatePackageSettings settings_;
    std::string packageName_;  // the package's file name, as served
};

}  // namespace pellino::server
