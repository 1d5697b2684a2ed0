// The hand-off file UpdateInfo.xml.
#include "app/update.h"

// The hand-off file cannot be written in this build.
bool Update::WriteUpdateInfo() { return false; }
