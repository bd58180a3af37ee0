#pragma once
// Ball recognition on a picture file: the layout by the picture's width, the reference picture,
// the scan.
#include <optional>
#include <string>

#include "core/image.h"
#include "core/table_model.h"
#include "recognition/ball_recognition.h"
#include "recognition/reference_fit.h"

namespace cli {

/// One recognised capture.
struct Recognition {
  core::TableLayout layout;  ///< chosen by the capture's width
  core::Image capture;       ///< the capture's top LayoutHeight rows
  core::BallTable table;     ///< the balls found
  recognition::ScanPasses passes;  ///< which pass of the scan found each
  std::string warning;       ///< for stderr: why a reference file beside the program was not used
  recognition::ReferenceFit fit;  ///< whether the reference plainly belongs to the capture
};

/// Reads the capture and recognises its balls. The layout follows the width (800 or 1024, any
/// other is a UsageError); a taller capture is cut to the layout's height, as the game window
/// copy is, and a shorter one is a UsageError. The reference is `referencePath` when given (its size must be the layout's), else
/// the picture beside the program or the built-in table. `diameter` defaults to the programs'
/// starting diameter of the layout.
Recognition RecogniseFile(const std::string& capturePath, const std::optional<std::string>& referencePath,
                          const std::optional<double>& diameter);

}  // namespace cli
