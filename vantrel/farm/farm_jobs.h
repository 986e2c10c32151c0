// What the jobs of a farm render run on the cluster's nodes, each reading
// the plan from the work folder (vantrel/farm_plan.h):
//   analysis: the persistent track states of every frame up to the range's
//             last, as a track file (vantrel track), once for all chunks;
//   chunk N:  `vantrel render --frames A:B` of the chunk, with the track
//             file; sequences into the output's own names, video into
//             lossless TIFF frames in the work folder;
//   join:     video: the frames encoded once, in order, by the renderer's
//             own output path (vantrel render --rendered) with the plan's
//             encoder thread count, the audio copied, the file renamed into
//             place; sequences: every frame checked complete and the
//             temporaries removed.
// Each records its state in the work folder's state/ for vantrel farm
// status; failures are thrown as for vantrel render.
#pragma once

#include <string>

namespace vantrel::cli {

int RunFarmAnalysis(const std::string& work);
int RunFarmChunk(const std::string& work, int chunk, int attempt);
int RunFarmJoin(const std::string& work);

}  // namespace vantrel::cli
