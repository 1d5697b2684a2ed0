// The beta channel marker in the temporary folder.
#pragma once

// Leaves the marker when the device's SOFTWARE component is a pre-release.
void RecordBetaChannel();
