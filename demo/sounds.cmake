# The sounds program's demo content: tones synthesised by make_tones in
# \Windows\ (where the sound dialog looks) and one in \My Documents\.
add_executable(make_tones ${CMAKE_CURRENT_LIST_DIR}/make_tones.cpp)

set(sound_files
    "${content}/Windows/Alarm1.wav" "${content}/Windows/Chime.wav" "${content}/Windows/Ring.wav"
    "${content}/Windows/Click.wav" "${content}/Windows/Tune.mid"
    "${content}/My Documents/Melody.wav")
add_custom_command(
  OUTPUT ${sound_files}
  COMMAND make_tones ${content}
  DEPENDS make_tones
  COMMENT "Making the demo phone's tones")
list(APPEND artwork ${sound_files})
