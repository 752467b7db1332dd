#pragma once

#include "core/utils/provider_container.h"
#include "services/recording_job.h"

#include <QList>

namespace norvel::test {

// Replaces the processing queue with one whose recording jobs only land in `jobs`, so screens can be
// checked for what they hand over without running transcription.
void catchRecordingJobs(ProviderContainer &container, QList<RecordingJob> &jobs);

} // namespace norvel::test
