#include "system/beta_marker.h"

// Version records cannot be read in this build, so no pre-release is ever seen.
void RecordBetaChannel() {}
