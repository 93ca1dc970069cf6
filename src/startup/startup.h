#pragma once

namespace tavomi {

// The whole life of the tavomi process; returns its exit status.
int runMain(int argc, char** argv);

} // namespace tavomi
