// The beta channel marker: a read-only file "Beta" in the temporary folder, left once a
// device is found running a pre-release of its SOFTWARE component. Being read-only, it
// outlives the clearing of the folder at the start of every run.
#pragma once

bool BetaMarkerExists();
void WriteBetaMarker();

// Writes the marker when there is none yet and the SOFTWARE version record (version.xml
// in the SOFTWARE location) carries a pre-release label. Never changes the run.
void RecordBetaChannel();
