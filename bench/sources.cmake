# Written by scripts/list-sources.py; the sources_listed test checks it against the tree.
set(NORVEL_BENCHES
  audio_tools_bench.cpp
  export_bench.cpp
  note_detail_bench.cpp
  note_store_bench.cpp
  notes_library_bench.cpp
  recording_start_bench.cpp
  startup_bench.cpp
  sync_bench.cpp
  whisper_bench.cpp
)
