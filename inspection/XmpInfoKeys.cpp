/*
 * Gathers the key constants of the header into one shared list, in declaration order, for code
 * that has to walk through them.
 */
#include "inspection/XmpInfoKeys.h"

// The list is kept by hand, so a new constant in the header needs an entry here too. Search by
// text finds only the first match: "width" is at index 14 for thumbnails and again at 19 for
// pages.
const QStringList &VDXMPInfoKeyConstants()
{
    // Filled on the first call, once even when threads race; callers share this instance by
    // reference.
    static const QStringList keys = {
        VDXMPFormatKey, VDXMPCreatorToolKey, VDXMPCreateDateKey,
        VDXMPModifyDateKey, VDXMPMetadataDateKey, VDXMPThumbnailsKey,
        VDXMPPageInfoKey, VDXMPNPagesKey, VDXMPMaxPageSizeKey,
        VDXMPFontsKey, VDXMPPlateNamesKey, VDXMPColorantsKey,
        VDXMPSwatchGroupsKey, VDXMPManifestKey, VDXMPThumbnailWidthKey,
        VDXMPThumbnailHeightKey, VDXMPThumbnailFormatKey, VDXMPThumbnailImageKey,
        VDXMPPageNumberKey, VDXMPPageWidthKey, VDXMPPageHeightKey,
        VDXMPPageFormatKey, VDXMPPageImageKey, VDXMPMaxPageSizeWidthKey,
        VDXMPMaxPageSizeHeightKey, VDXMPMaxPageSizeUnitKey, VDXMPFontCompositeKey,
        VDXMPFontFaceKey, VDXMPFontFamilyKey, VDXMPFontNameKey,
        VDXMPFontFileNameKey, VDXMPFontTypeKey, VDXMPFontVersionStringKey,
        VDXMPSwatchGroupNameKey, VDXMPSwatchGroupTypeKey, VDXMPSwatchNameKey,
        VDXMPColorantModeKey, VDXMPColorantTypeKey, VDXMPColorantTintKey,
        VDXMPColorantGrayKey, VDXMPColorantRedKey, VDXMPColorantGreenKey,
        VDXMPColorantBlueKey, VDXMPColorantCyanKey, VDXMPColorantMagentaKey,
        VDXMPColorantYellowKey, VDXMPColorantBlackKey, VDXMPColorantLKey,
        VDXMPColorantAKey, VDXMPColorantBKey, VDXMPManifestLinkFormKey,
        VDXMPManifestFilePathKey, VDXMPManifestInstanceIDKey, VDXMPManifestDocumentIDKey,
        VDXMPManifestLastURLKey, VDXMPManifestPlacedXResolutionKey, VDXMPManifestPlacedYResolutionKey,
        VDXMPManifestPlacedResolutionUnitKey,
    };
    return keys;
}
