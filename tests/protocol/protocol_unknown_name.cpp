// Never compiles: a command the table lacks has no id.
#include "protocol/protocol.h"

static_assert(quenvaro::CMD.at("fly") == 0x0D);
