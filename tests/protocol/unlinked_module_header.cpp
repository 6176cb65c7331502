// Never compiles: built with protocol's include roots only, so link's
// header is not found while protocol's is (it comes first, and is found).
#include "protocol/protocol.h"

#include "link/serial_worker.h"
