spectra by hand
