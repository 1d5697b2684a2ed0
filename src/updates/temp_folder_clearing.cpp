#include "updates/temp_folder_clearing.h"

// Folder listing is not available in this build: nothing is deleted.
void ClearTempFolder() {}
