// The entry of the speech library: the application loads it the first time
// it speaks and creates the speech server's client through this function.
#include "host/plugins/speechd/speechd_client.h"

extern "C" __attribute__((visibility("default"))) quorvel::SpeechServerClient *quorvel_create_speech_client()
{
    return new quorvel::host::SpeechdClient();
}
