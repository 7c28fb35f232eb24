// SPDX-License-Identifier: MIT
// YarroNetBar: signs the cafe in to the gateway and keeps it signed in.
#include "client/client_startup.h"

int main(int argc, char** argv) { return yarro::RunClient(argc, argv); }
