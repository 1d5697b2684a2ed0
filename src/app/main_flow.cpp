/*
 * Runs the update from a USB source when one opens, otherwise from the internet.
 */
#include "app/update.h"
#include "sources/inet_update.h"
#include "sources/usb_update.h"

bool MainFlow() {
  USBUpdate usb;
  // Run calls Open again itself after clearing the temporary folder.
  if (usb.Open()) return usb.Run();
  INetUpdate net;
  return net.Run();
}
