// The maker's strip along the keyboard.
#include "editor/MainWindow.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "widgets/MakerInfo.h"

#include <BinaryData.h>

// Builds the maker bar as an 18-high strip across the whole 648 design width at y 280, with the
// window's typeface, product name, version line, credits and embedded logo, then tags it "website"
// and adds it on top of the children added before it.
void MainWindow::setUpMakerBar()
{
    topBar.setBounds (0, 280, designWidth, 18);
    topBar.setTitleTypeface (windowTypeface);
    topBar.setProductName (quillmoor::makerInfo::productName);
    topBar.setInfoText (infoLine (processor.wrapperType));
    topBar.setCreditsText (quillmoor::makerInfo::creditsText);
    topBar.setLogo (juce::ImageCache::getFromMemory (BinaryData::QuillmoorLogo_png, BinaryData::QuillmoorLogo_pngSize));
    topBar.setProductNamePosition (0.48f);
    topBar.setComponentID ("website");
    addAndMakeVisible (topBar);
}
