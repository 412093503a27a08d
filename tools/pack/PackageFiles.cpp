/*
 * Turns a finished plan into the package folder's files. For each profile, WriteZip builds the
 * archive from its items and WrapInMonitorFile puts it behind the monitor file header. When either
 * step fails, a problem is recorded for that profile and the loop moves on, so one call reports
 * every profile that failed. The package description is appended, from the plan, only when this
 * call added no problem. TooLongText explains an oversized archive by zipping each model on its
 * own to measure its share, then asks SplitAdvice how to split the profile.
 */
#include "tools/pack/PackageFiles.h"

#include "tools/MonitorFileFormat.h"
#include "tools/pack/PackageDescriptionText.h"
#include "tools/pack/SplitAdvice.h"
#include "tools/pack/ZipWriter.h"

namespace pack {
namespace {

// The end record of an archive without a comment: what every archive has
// once, however its models are shared out.
constexpr std::uint64_t kEndRecordBytes = 22;

// Each model's own archive, minus its one end record, is that model's share, because the shared
// archive carries a single end record; for example, a model that zips alone to 1022 bytes counts
// as 1000. Where a model cannot be zipped alone, the whole archive's length stands in as its
// share. The limit passed to SplitAdvice is likewise the payload limit less the end record.
std::string TooLongText(const PlannedProfile& profile, std::size_t archiveBytes) {
  std::vector<ModelShare> shares;
  for (const std::string& model : profile.models) {
    std::string cause;
    const std::optional<std::string> alone = WriteZip(ItemsOfModel(profile, model), cause);
    shares.push_back({model, alone ? alone->size() - kEndRecordBytes : archiveBytes});
  }
  return "would make an archive of " + std::to_string(archiveBytes) +
         " bytes, deflated where that is smaller, but a monitor file holds at most " +
         std::to_string(kMaxMonitorFilePayload) + " (its length field has 16 bits): " +
         SplitAdvice(shares, kMaxMonitorFilePayload - kEndRecordBytes, "bytes",
                     "one monitor file holds");
}

}  // namespace

std::optional<std::vector<OutputFile>> MakePackageFiles(const PackagePlan& plan,
                                                        std::vector<std::size_t>& archiveBytes,
                                                        Problems& problems) {
  std::vector<OutputFile> files;
  // Problems may already hold entries from earlier steps, so only the ones added past this count
  // decide the result.
  const std::size_t before = problems.size();
  for (const PlannedProfile& profile : plan.profiles) {
    std::string cause;
    const std::optional<std::string> archive = WriteZip(profile.items, cause);
    if (!archive) {
      problems.push_back(
          {"archive-not-made", profile.name, "libzip could not make its archive: " + cause});
      continue;
    }
    // An empty result here is taken to mean the archive is longer than the header's 16-bit length
    // can hold.
    const std::optional<std::string> monitorFile = WrapInMonitorFile(*archive);
    if (!monitorFile) {
      problems.push_back({"archive-too-long", profile.name, TooLongText(profile, archive->size())});
      continue;
    }
    files.push_back({profile.monitorFile, *monitorFile, false});
    // Lengths are appended only for profiles that got a monitor file, so after a failure this
    // vector may still hold the lengths of earlier profiles.
    archiveBytes.push_back(archive->size());
  }
  if (problems.size() != before) return std::nullopt;
  files.push_back({kPackageDescriptionName, PackageDescriptionText(plan), false});
  return files;
}

}  // namespace pack
