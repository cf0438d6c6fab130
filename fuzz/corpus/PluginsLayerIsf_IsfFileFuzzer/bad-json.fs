/*{ "INPUTS": }*/
