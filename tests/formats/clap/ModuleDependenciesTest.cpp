// What loading either built module brings into a host's process: no network or TLS library. The
// update check loads libcurl, and with it those, only when it first runs; a host that scans or
// loads the plug-in pays nothing for them and never meets its own copies of them through us.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The libraries a network client brings in, by the start of their file names.
const std::vector<std::string> kNetworkLibraries {
    "libcurl", "libssl",      "libcrypto", "libgnutls", "libnettle", "libhogweed", "libgssapi",
    "libkrb5", "libk5crypto", "libldap",   "liblber",   "libssh",    "librtmp",    "libnghttp",
    "libpsl",  "libidn",      "libsasl",   "libnss3",   "libresolv", "libp11",     "libtasn1",
};

// Every library the dynamic loader loads with the module, as ldd lists them (one file name a line).
std::vector<std::string> loadedWith (const std::string& module)
{
    std::vector<std::string> names;
    const auto command = "ldd '" + module + "' 2>&1";
    if (FILE* listing = ::popen (command.c_str(), "r"))
    {
        char line[1024];
        while (std::fgets (line, sizeof (line), listing) != nullptr)
        {
            std::string text (line);
            const auto start = text.find_first_not_of (" \t");
            const auto end = text.find_first_of (" \t\n", start);
            if (start != std::string::npos)
                names.push_back (text.substr (start, end - start));
        }
        ::pclose (listing);
    }
    return names;
}

TEST (ModuleDependencies, NeitherModuleLoadsANetworkOrTlsLibrary)
{
    const struct
    {
        const char* format;
        std::string binary;
    } modules[] = {
        { "CLAP", OSTREL_CLAP_MODULE },
        { "VST3", std::string (OSTREL_VST3_MODULE) + "/Contents/x86_64-linux/OSTREL.so" },
    };

    for (const auto& module : modules)
    {
        const auto names = loadedWith (module.binary);
        ASSERT_NE (std::find (names.begin(), names.end(), "libc.so.6"), names.end())
            << module.format << ": ldd listed no C library, so it did not read the module";
        for (const auto& name : names)
            for (const auto& network : kNetworkLibraries)
                EXPECT_NE (name.rfind (network, 0), 0u) << module.format << " loads " << name;
    }
}
} // namespace
