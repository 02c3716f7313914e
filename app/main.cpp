#include "orvlogon.h"

int main(int argc, char* argv[]) { return orvlogonMain(argc, argv); }
