// Emptying the temporary folder at the start of a run.
#pragma once

// Deletes the files a previous run left in the temporary folder.
void ClearTempFolder();
