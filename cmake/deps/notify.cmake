# Spoken announcements go through Qt TextToSpeech (speech-dispatcher with
# espeak-ng for Hindi and English voices).
find_package(Qt6 REQUIRED COMPONENTS TextToSpeech)
target_link_libraries(quorvel_app_core PUBLIC Qt6::TextToSpeech)
