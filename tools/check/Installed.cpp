/*
 * Reads, for each of the two products with the main one first, whether the host's product records
 * know it, its version and install location, and then the model folders in the store under that
 * location, each with its ProfileVersion and file listing. InstalledText and InstalledJson only
 * read the vector that ReadInstalled builds: the first as localised lines, the second as a schema
 * 1 JSON document with each model's folder key and contents.
 */
#include "tools/check/Installed.h"

#include <algorithm>

#include "job/Catalogue.h"
#include "job/HostProduct.h"
#include "job/ModelFolderReplacement.h"
#include "job/ProfileStore.h"
#include "platform/NativePath.h"
#include "platform/TextEncoding.h"
#include "tools/check/JsonText.h"
#include "tools/check/Texts.h"
#include "xml/DOMExplorer.h"

namespace check {
namespace {

// A record's answer, or "".
std::string Property(platform::Host& host, const char* code, const char* property) {
  std::string value;
  // Any answer other than success, including a property the record lacks, gives "", so a missing
  // version or location reads as unknown further on; 260 is the size offered for the answer.
  return host.QueryProductInfo(code, property, &value, 260) == platform::kQuerySuccess ? value : "";
}

}  // namespace

std::vector<InstalledProduct> ReadInstalled(platform::Host& host) {
  std::vector<InstalledProduct> products;
  // The main product (1) is asked first, so both renderers list it before the second (0).
  for (const int main : {1, 0}) {
    const char* code = job::ProductCode(main);
    InstalledProduct product;
    product.product = job::ProductWord(main);
    // Whether a product is installed is asked with no buffer at all; version and location are read
    // only when it is, so an uninstalled product keeps empty fields and gets no store.
    product.installed = host.QueryProductInfo(code, "InstalledProductName", nullptr, 0) == platform::kQuerySuccess;
    if (product.installed) {
      product.version = Property(host, code, "VersionString");
      product.installLocation = Property(host, code, "InstallLocation");
    }
    if (!product.installLocation.empty()) {
      const std::string maker = job::MakerFolder(product.installLocation);
      product.store = platform::PlainNativePath(maker);
      product.storeExists = host.IsFolder(maker);
      std::vector<std::string> names;
      if (product.storeExists && host.ListFolder(maker, names)) {
        // Sorted so that the models appear in the same order whatever order ListFolder returns
        // them in.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
          // Only model folders: no transient folder of a replacement, no lock.
          if (job::IsTransientName(name) || name == platform::kLockFileName ||
              !host.IsFolder(job::ModelFolder(product.installLocation, name))) {
            continue;
          }
          const std::string folder = job::ModelFolder(product.installLocation, name);
          // profileVersion starts empty and stays so when montype.xml cannot be loaded; the text
          // then prints the unreadable word and the JSON prints null with a "why".
          InstalledModel model{name, std::nullopt, FolderKey(folder), ListModelFiles(host, folder)};
          DOMExplorer xml(host);
          if (xml.Load(job::InstalledMonitorType(product.installLocation, name))) {
            model.profileVersion = job::ReadProfileVersion(xml);
          }
          product.models.push_back(model);
        }
      }
    }
    products.push_back(product);
  }
  return products;
}

std::string InstalledText(const std::vector<InstalledProduct>& products) {
  std::string out;
  for (const InstalledProduct& product : products) {
    if (!product.installed) {
      out += product.product + ": " + Translated(word::kNotInRecords) + "\n";
      continue;
    }
    out += product.product + " " + product.version + ", " + Translated(word::kInstallLocation) + " " +
           (product.installLocation.empty() ? Translated(word::kUnknown) : platform::NarrowToUtf8(product.installLocation)) +
           "\n";
    // With no known location there is no store path to show, so the product ends after its first
    // line.
    if (product.installLocation.empty()) continue;
    out += "  " + platform::NarrowToUtf8(product.store) + (product.storeExists ? "" : ": " + Translated(word::kNoStore)) +
           "\n";
    for (const InstalledModel& model : product.models) {
      out += "    " + platform::NarrowToUtf8(model.name) + ": " +
             (model.profileVersion ? "ProfileVersion " + std::to_string(*model.profileVersion)
                                   : Translated(word::kMonitorTypeUnreadable)) +
             "\n";
    }
  }
  return out;
}

std::string InstalledJson(const std::vector<InstalledProduct>& products) {
  std::string out = "{\n  \"schema\": 1,\n  \"products\": [";
  for (std::size_t p = 0; p < products.size(); ++p) {
    const InstalledProduct& product = products[p];
    out += std::string(p ? "," : "") + "\n    {\"product\": " + Json(product.product) +
           ", \"installed\": " + (product.installed ? "true" : "false") +
           ", \"version\": " + Json(platform::NarrowToUtf8(product.version)) +
           ", \"installLocation\": " + Json(platform::NarrowToUtf8(product.installLocation)) +
           ", \"store\": " + Json(platform::NarrowToUtf8(product.store)) +
           ", \"storeExists\": " + (product.storeExists ? "true" : "false") + ", \"models\": [";
    // Every model carries its folder key and file listing, read for it in ReadInstalled.
    for (std::size_t m = 0; m < product.models.size(); ++m) {
      const InstalledModel& model = product.models[m];
      out += std::string(m ? ", " : "") + "{\"name\": " + Json(platform::NarrowToUtf8(model.name)) +
             ", \"profileVersion\": " + (model.profileVersion ? std::to_string(*model.profileVersion) : "null") +
             (model.profileVersion ? "" : ", \"why\": \"montype.xml missing or unreadable: counted as not installed\"") +
             ", \"folder\": " + Json(platform::NarrowToUtf8(model.folder)) + ", " + ModelFilesJson(model.contents) + "}";
    }
    out += "]}";
  }
  return out + "\n  ]\n}\n";
}

}  // namespace check
