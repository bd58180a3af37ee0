/*
 * Finds the balls in a picture file. The capture's width picks the layout, and the layout then
 * decides how many rows are kept and which size the reference must have. The reference comes from
 * the named file or from the program's own loader, and one ScanInput carries all three into the
 * scan. Assessing the reference comes last because it reads the table that the scan has filled.
 */
#include "tools/cli/recognise.h"

#include "recognition/ball_recognition.h"
#include "recognition/reference_picture.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/program_folder.h"

namespace cli {

Recognition RecogniseFile(const std::string& capturePath, const std::optional<std::string>& referencePath,
                          const std::optional<double>& diameter) {
  Recognition r;
  r.capture = ReadPicture(capturePath);
  const int32_t width = r.capture.width;
  if (width != 800 && width != 1024) {
    throw UsageError(capturePath + " is " + std::to_string(width) +
                     " pixels wide; a game window capture is 800 or 1024 pixels wide");
  }
  const bool large = width == 1024;
  r.layout = large ? core::Layout1024(DiameterOption(diameter, true)) : core::Layout800(DiameterOption(diameter, false));
  if (r.capture.height < r.layout.LayoutHeight) {
    throw UsageError(capturePath + " is " + std::to_string(width) + " x " + std::to_string(r.capture.height) +
                     " pixels; a capture of the " + std::to_string(width) + " layout is at least " +
                     std::to_string(width) + " x " + std::to_string(r.layout.LayoutHeight));
  }
  if (r.capture.height > r.layout.LayoutHeight) {
    // Shrinking the vector drops the bottom rows, since pixels are stored row by row from the top;
    // the height must change with it.
    r.capture.pixels.resize(static_cast<size_t>(r.capture.width) * static_cast<size_t>(r.layout.LayoutHeight));
    r.capture.height = r.layout.LayoutHeight;
  }

  core::Image reference;
  if (referencePath) {
    reference = ReadPicture(*referencePath);
    const std::string problem = recognition::CheckReferenceSize(reference, r.layout);
    if (!problem.empty()) throw UsageError(*referencePath + ": " + problem);
  } else {
    recognition::ReferencePicture loaded = recognition::LoadReferencePicture(ProgramFolder(), r.layout);
    reference = std::move(loaded.image);
    // Trouble with the default reference is only a warning here, while a named reference of the
    // wrong size throws above.
    r.warning = loaded.problem;
  }

  core::AimState aim;
  core::ResetTable(r.table, aim);
  const recognition::ScanInput in{r.capture, reference, r.layout};
  r.passes = recognition::ScanTable(in, r.table);
  r.fit = recognition::AssessReference(in, r.table);
  return r;
}

}  // namespace cli
