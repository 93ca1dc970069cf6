/*
 * Tells whether another process of this user runs the same executable. It compares the resolved
 * /proc/self/exe with the exe link of each numeric /proc entry owned by this uid. If the own link
 * or /proc cannot be read, the answer is false.
 */
#include "platform/process_info.h"

#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

bool anotherInstanceRunning() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    const pid_t me = getpid();
    const uid_t uid = getuid();
    DIR* d = opendir("/proc");
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end != 0 || pid <= 0 || pid == me) continue;
        std::string base = std::string("/proc/") + e->d_name;
        struct stat sb {};
        if (stat(base.c_str(), &sb) != 0 || sb.st_uid != uid) continue;
        char exe[PATH_MAX];
        ssize_t m = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
        // Processes whose exe link cannot be read are skipped, not counted.
        if (m <= 0) continue;
        exe[m] = 0;
        if (std::string(exe) == self) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace tavomi
