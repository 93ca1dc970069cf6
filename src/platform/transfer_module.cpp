// The transfer module's one entry point.
#include "platform/transfer_module.h"

// C linkage and default visibility keep this name unmangled and exported, so the loader's dlsym
// lookup finds it.
extern "C" __attribute__((visibility("default"))) const tavomi::TransferModuleApi*
tavomi_transfer_module() {
    // The table is static, so the pointer stays valid after the function returns.
    static const tavomi::TransferModuleApi api{tavomi::kTransferModuleAbi,
                                               tavomi::makeCurlHttpClientInModule,
                                               tavomi::makeLibarchiveBackendInModule};
    return &api;
}
