# What web servers send the phone's browser.
if(TARGET browser_lib)
  stylekit_fuzz(browser_link LIBS browser_lib)
endif()
