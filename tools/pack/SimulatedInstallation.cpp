/*
 * Lays out a made-up installation under `folder`: a records folder, then, for each product given a
 * version (main first), an install location with a record file that names it. With kOlderModels,
 * each install location also gets a montype.xml for every model in the plan, whose ProfileVersion
 * is one below the planned one. If any step fails, the caller gets "" and a cause; whatever was
 * already written stays in place. The returned records path is where the product records can be
 * read.
 */
#include "tools/pack/SimulatedInstallation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "job/HostProduct.h"
#include "job/ProfileStore.h"

namespace pack {
namespace {

// Opened in binary mode so "\n" is written as is. The fail bit is checked after close, so a failed
// write or a failed flush on close both return false.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return !out.fail();
}

// A path as the job forms it, in the system's form.
std::string SystemPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool MakeProduct(const std::filesystem::path& folder, const std::filesystem::path& records,
                 int mainProduct, const std::string& version, const PackagePlan& plan,
                 StoreState state) {
  // The location ends in "/", both in the record's InstallLocation and in what
  // InstalledMonitorType is given to build paths from.
  const std::string location =
      (folder / (mainProduct != 0 ? "main-product" : "second-product")).string() + "/";
  std::error_code error;
  std::filesystem::create_directories(location, error);
  if (error) return false;
  // Each product's record is named by its product code with ".record", with one key=value per
  // line.
  if (!WriteText(records / (std::string(job::ProductCode(mainProduct)) + ".record"),
                 std::string("InstalledProductName=") + job::ProductWord(mainProduct) +
                     "\nInstallLocation=" + location + "\nVersionString=" + version + "\n")) {
    return false;
  }
  // With kEmpty the install location is left without any store content.
  if (state != StoreState::kOlderModels) return true;
  for (const PlannedModel& model : plan.models) {
    const std::filesystem::path monitorType =
        SystemPath(job::InstalledMonitorType(location, model.name));
    std::filesystem::create_directories(monitorType.parent_path(), error);
    if (error ||
        !WriteText(monitorType,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorType><ProfileVersion>" +
                       std::to_string(static_cast<long long>(model.version) - 1) +
                       "</ProfileVersion></MonitorType>\n")) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string MakeSimulatedInstallation(const std::string& folder, const PackagePlan& plan,
                                      const InstalledProducts& products, StoreState state,
                                      std::string& cause) {
  const std::filesystem::path records = std::filesystem::path(folder) / "records";
  std::error_code error;
  std::filesystem::create_directories(records, error);
  bool made = !error;
  // Once a step fails, `made` stays false and the remaining product is skipped.
  if (made && !products.main.empty())
    made = MakeProduct(folder, records, 1, products.main, plan, state);
  if (made && !products.second.empty())
    made = MakeProduct(folder, records, 0, products.second, plan, state);
  if (!made) {
    cause = "the simulated installation cannot be made in " + folder;
    return "";
  }
  return records.string();
}

}  // namespace pack
